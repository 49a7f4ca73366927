# The local service: its parts (password hashing, body parsers) and its HTTP behaviour through
# the real program. Only where the service is built (Qt HttpServer found).
if(NOT TARGET vtserverlib)
  return()
endif()
vt_add_qtest(tst_server_parts tst_server_parts.cpp)
target_link_libraries(tst_server_parts PRIVATE vtserverlib)

vt_add_qtest(tst_server_http tst_server_http.cpp exchange.cpp exchange.h)
