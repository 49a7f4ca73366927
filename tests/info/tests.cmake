vt_add_qtest(tst_calendario tst_calendario.cpp infotest.h)
vt_add_qtest(tst_historial tst_historial.cpp infotest.h)
vt_add_qtest(tst_perfil tst_perfil.cpp infotest.h)

