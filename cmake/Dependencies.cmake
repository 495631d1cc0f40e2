# Third-party libraries, all from Debian's packages.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)  # the render module's dynamic fonts only
pkg_check_modules(SPEEX REQUIRED IMPORTED_TARGET speex)  # the voice messages' codec (audio/)
find_package(BZip2 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(fmt REQUIRED)
find_package(GTest REQUIRED)

# Debian's Lua C modules, linked statically so only LuaJIT's runtime is in the process.
set(LUA_MODULE_DIR /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE})
foreach(mod cjson lpeg socket mime)
  find_library(LUA_MOD_${mod} NAMES liblua5.1-${mod}.a PATHS ${LUA_MODULE_DIR} REQUIRED)
endforeach()

# What every library uses; then the libraries that only some modules use; kestra::thirdparty is all of them.
add_library(kestra_base INTERFACE)
add_library(kestra::base ALIAS kestra_base)
target_compile_definitions(kestra_base INTERFACE ASIO_STANDALONE GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL)
target_include_directories(kestra_base SYSTEM INTERFACE /usr/include/stb)
target_link_libraries(kestra_base INTERFACE nlohmann_json::nlohmann_json fmt::fmt Threads::Threads ${CMAKE_DL_LIBS})
add_library(kestra_lua_libs INTERFACE)
add_library(kestra::lua ALIAS kestra_lua_libs)
target_link_libraries(kestra_lua_libs INTERFACE PkgConfig::LUAJIT
  ${LUA_MOD_cjson} ${LUA_MOD_lpeg} ${LUA_MOD_socket} ${LUA_MOD_mime})
add_library(kestra_curl INTERFACE)
add_library(kestra::curl ALIAS kestra_curl)
target_link_libraries(kestra_curl INTERFACE PkgConfig::CURL)
add_library(kestra_thirdparty INTERFACE)
add_library(kestra::thirdparty ALIAS kestra_thirdparty)
target_link_libraries(kestra_thirdparty INTERFACE kestra_base kestra_lua_libs kestra_curl
  PkgConfig::LIBZIP BZip2::BZip2 ZLIB::ZLIB)
target_link_libraries(kestra_thirdparty INTERFACE PkgConfig::SPEEX)
# Standalone Asio fences its handler calls with std::atomic_thread_fence, which g++ flags under
# ThreadSanitizer; the handlers' data is guarded by mutexes, so the warning is not an error there.
if(KESTRA_TSAN AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(kestra_base INTERFACE -Wno-tsan)
endif()

# Bullet's collision world only (no dynamics): its headers as system ones, so their warnings are not ours.
pkg_check_modules(BULLET REQUIRED bullet)
find_library(BULLET_COLLISION_LIB NAMES BulletCollision HINTS ${BULLET_LIBRARY_DIRS} REQUIRED)
find_library(BULLET_MATH_LIB NAMES LinearMath HINTS ${BULLET_LIBRARY_DIRS} REQUIRED)
add_library(kestra_bullet INTERFACE)
target_include_directories(kestra_bullet SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
target_compile_options(kestra_bullet INTERFACE ${BULLET_CFLAGS_OTHER})
target_link_libraries(kestra_bullet INTERFACE ${BULLET_COLLISION_LIB} ${BULLET_MATH_LIB})

# Recast (navigation mesh building) and Detour (its queries). Debian ships headers and libraries without a
# pkg-config file or a CMake config; the headers are system ones, so their warnings are not ours.
find_path(RECAST_INCLUDE_DIR NAMES Recast.h DetourNavMesh.h PATH_SUFFIXES recastnavigation REQUIRED)
find_library(RECAST_LIB NAMES Recast REQUIRED)
find_library(DETOUR_LIB NAMES Detour REQUIRED)
add_library(kestra_recast INTERFACE)
target_include_directories(kestra_recast SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
target_link_libraries(kestra_recast INTERFACE ${DETOUR_LIB} ${RECAST_LIB})
