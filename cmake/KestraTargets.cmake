# kestra_library(<target> <folder> DEPS ...): a static library of every source under <folder>.
function(kestra_library target folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
  if(NOT srcs)
    set(stub ${CMAKE_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${stub} "// no sources yet\n")
    set(srcs ${stub})
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# kestra_link_all(<target>): links every library whole, so that types registered by static initialisers
# in their own source files are present in the program.
function(kestra_link_all target)
  target_link_libraries(${target} PRIVATE -Wl,--whole-archive ${KESTRA_ALL_LIBS} -Wl,--no-whole-archive
    ${KESTRA_ALL_LIBS} PkgConfig::HTTPLIB)
endfunction()

# kestra_test_suite(<folder>): one test program per top-level folder of tests/.
function(kestra_test_suite folder)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*_test.cpp)
  if(NOT srcs)
    return()
  endif()
  file(GLOB_RECURSE support CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
  set(target ${folder}_tests)
  add_executable(${target} ${srcs} ${support})
  kestra_link_all(${target})
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${target} PRIVATE
    KESTRA_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KESTRA_BINARY_DIR="${CMAKE_BINARY_DIR}"
    KESTRA_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
