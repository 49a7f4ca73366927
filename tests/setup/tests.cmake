vt_add_qtest(tst_home tst_home.cpp setuptest.h)
vt_add_qtest(tst_sucursales tst_sucursales.cpp setuptest.h)
vt_add_qtest(tst_menu tst_menu.cpp setuptest.h)
