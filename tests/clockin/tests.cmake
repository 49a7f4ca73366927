vt_add_qtest(tst_photo tst_photo.cpp)
vt_add_qtest(tst_completo tst_completo.cpp)
vt_add_qtest(tst_variants tst_variants.cpp)
vt_add_qtest(tst_devices tst_devices.cpp)
