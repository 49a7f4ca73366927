vt_add_qtest(tst_calendario tst_calendario.cpp infotest.h)
vt_add_qtest(tst_historial tst_historial.cpp infotest.h)
vt_add_qtest(tst_perfil tst_perfil.cpp infotest.h)

# The registros.php and datos_perfil.php calls live with the other service tests; they are
# registered here so that this folder's screens and their service calls build together.
vt_add_qtest(tst_registros ${CMAKE_CURRENT_SOURCE_DIR}/../service/tst_registros.cpp)
vt_add_qtest(tst_datosperfil ${CMAKE_CURRENT_SOURCE_DIR}/../service/tst_datosperfil.cpp)
