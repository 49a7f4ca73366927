# Every snap_<area>.cpp draws the screens of one area to <build>/snapshots/*.png and compares them
# with references/*.png (support/snapshot.h; VT_ACCEPT_SNAPSHOTS=1 takes new pictures in).
file(GLOB VT_SNAPSHOT_SOURCES CONFIGURE_DEPENDS ${VT_TEST_SOURCE_DIR}/snap_*.cpp)
foreach(source ${VT_SNAPSHOT_SOURCES})
  get_filename_component(area ${source} NAME_WE)
  vt_add_qtest(${area} ${source})
  set_property(TEST ${area} APPEND PROPERTY LABELS snapshots)
endforeach()
