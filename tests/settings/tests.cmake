vt_add_qtest(tst_store tst_store.cpp)
vt_add_qtest(tst_diseno tst_diseno.cpp)
vt_add_qtest(tst_signincrash tst_signincrash.cpp)
# About a hundred child processes, each killed at one point of the sign-in writes: generous, for
# a busy machine and the sanitizer build.
set_tests_properties(tst_signincrash PROPERTIES TIMEOUT 1800)
