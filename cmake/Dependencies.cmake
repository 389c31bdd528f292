# Every third-party library comes from a Debian package that test.sh and run.sh install.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(SQLiteCpp REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(Freetype REQUIRED)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)

# Standalone asio is header-only; keep it out of widely included headers.
add_library(fieldlark_asio INTERFACE)
target_compile_definitions(fieldlark_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(fieldlark_asio INTERFACE Threads::Threads)

# Boost.Beast (header-only, on Boost.Asio) serves the back-end's HTTP; it is heavy to compile, so
# only the back-end's host sources use it.
find_package(Boost 1.81 REQUIRED CONFIG COMPONENTS headers)
add_library(fieldlark_beast INTERFACE)
target_compile_definitions(fieldlark_beast INTERFACE BOOST_ASIO_NO_DEPRECATED BOOST_BEAST_USE_STD_STRING_VIEW)
target_link_libraries(fieldlark_beast INTERFACE Boost::headers OpenSSL::SSL Threads::Threads)

if(FIELDLARK_TESTS)
  find_package(GTest REQUIRED)
endif()
if(FIELDLARK_BENCH)
  find_package(benchmark REQUIRED)
endif()
