# The application's libraries, one per subsystem, depending only downwards:
# app -> modules (screens) -> Common (app core) -> libraries (login, QHMA, natter, KW) -> platform.
fieldlark_library(qhma SOURCE_ROOT ${PROJECT_SOURCE_DIR}/QHMA DIRS . DEPS platform ZLIB::ZLIB OpenSSL::Crypto SQLite::SQLite3 SQLiteCpp)
fieldlark_library(natter SOURCE_ROOT ${PROJECT_SOURCE_DIR}/natter DIRS . DEPS platform ZLIB::ZLIB OpenSSL::Crypto SQLite::SQLite3)
fieldlark_library(kwapi SOURCE_ROOT ${PROJECT_SOURCE_DIR}/src DIRS KWApi ZodoruzOpenApi_IOS DEPS platform OpenSSL::Crypto)
fieldlark_library(common SOURCE_ROOT ${PROJECT_SOURCE_DIR}/Common DIRS . DEPS login qhma natter kwapi platform SQLite::SQLite3 SQLiteCpp)
# The home screens open the promoter's business screens.
fieldlark_library(modules_promoter SOURCE_ROOT ${PROJECT_SOURCE_DIR}/modules/promoter DIRS . DEPS common)
fieldlark_library(modules_tasks SOURCE_ROOT ${PROJECT_SOURCE_DIR}/modules/tasks DIRS . DEPS modules_promoter common)
fieldlark_library(app SOURCE_ROOT ${PROJECT_SOURCE_DIR}/app DIRS . DEPS modules_tasks modules_promoter common)
