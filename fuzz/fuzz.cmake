# Fuzz targets: one file per reader under fuzz/targets, each defining LLVMFuzzerTestOneInput.
#   MORVANE_FUZZ=ON (clang): fuzz_<name>, a libFuzzer program (see docs/fuzzing.md).
#   Tests (any compiler):    fuzz_replay_<name> runs the target over fuzz/corpus/<name>,
#                            fuzz/regressions/<name> and the test fixtures it takes as seeds
#                            (MORVANE_FUZZ_TEST_SEEDS_<name>); ctest "fuzz.<name>" (label unit).
# Targets link the GL-free core; those named here read through render code that makes no GL call
# when asked not to (the glTF model without upload, the point-cloud and depth-image readers) and
# link render. Those in MORVANE_FUZZ_GL_TARGETS open a hidden window and read the data archive:
# their replay runs from the repository root under the virtual display (label gl).
find_package(Threads REQUIRED)
set(MORVANE_FUZZ_GL_TARGETS seq_play)
# Seeds that are a test's fixtures too, read where the tests keep them rather than committed twice:
# the glTF models of tests/data/gltf (their generator, tools/make-gltf-fixtures.py, writes them there),
# the OBJ scene and its materials, the SVG drawing and the archives of tests/data.
set(MORVANE_FUZZ_TEST_SEEDS_gltf ${CMAKE_SOURCE_DIR}/tests/data/gltf)
set(MORVANE_FUZZ_TEST_SEEDS_obj ${CMAKE_SOURCE_DIR}/tests/data/obj)
set(MORVANE_FUZZ_TEST_SEEDS_svg ${CMAKE_SOURCE_DIR}/tests/data/svg)
set(MORVANE_FUZZ_TEST_SEEDS_zip_directory ${CMAKE_SOURCE_DIR}/tests/data/zip)
set(MORVANE_FUZZ_RENDER_TARGETS gltf asteroid_input pointcloud depth_image svg_scene progress_table boot_text
    circuit_path ${MORVANE_FUZZ_GL_TARGETS})
file(GLOB MORVANE_FUZZ_TARGETS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/targets/*.cpp)
foreach(src ${MORVANE_FUZZ_TARGETS})
  get_filename_component(name ${src} NAME_WE)
  set(lib morvane_core)
  if(name IN_LIST MORVANE_FUZZ_RENDER_TARGETS)
    set(lib morvane_render)
  endif()
  if(MORVANE_FUZZ)
    add_executable(fuzz_${name} ${src})
    target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz)
    target_compile_options(fuzz_${name} PRIVATE ${MORVANE_WARNINGS})
    target_link_libraries(fuzz_${name} PRIVATE ${lib})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  endif()
  if(BUILD_TESTING)
    add_executable(fuzz_replay_${name} ${src} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
    target_include_directories(fuzz_replay_${name} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz ${CMAKE_SOURCE_DIR}/tests/support)
    target_compile_options(fuzz_replay_${name} PRIVATE ${MORVANE_WARNINGS})
    target_link_libraries(fuzz_replay_${name} PRIVATE ${lib} Threads::Threads)
    set(inputs)
    foreach(dir corpus regressions)
      if(EXISTS ${CMAKE_SOURCE_DIR}/fuzz/${dir}/${name})
        list(APPEND inputs ${CMAKE_SOURCE_DIR}/fuzz/${dir}/${name})
      endif()
    endforeach()
    list(APPEND inputs ${MORVANE_FUZZ_TEST_SEEDS_${name}})
    if(name IN_LIST MORVANE_FUZZ_GL_TARGETS)
      # Each input: 60 s, and the process 2 GiB resident (the window, the archive, six items).
      add_test(NAME fuzz.${name} COMMAND fuzz_replay_${name} -timeout=60 -rss_limit_mb=2048 ${inputs}
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
      # Minutes under the sanitizers (155-282 s seen at -j8 on eight cores): room for a slower
      # machine, and started among the first (COST).
      set_tests_properties(fuzz.${name} PROPERTIES LABELS gl TIMEOUT 900 COST 150)
    else()
      add_test(NAME fuzz.${name} COMMAND fuzz_replay_${name} -timeout=30 -rss_limit_mb=2048 ${inputs}
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
      set_tests_properties(fuzz.${name} PROPERTIES LABELS unit TIMEOUT 120)
    endif()
    # The guard itself: with a budget below any process's size, the replay stops on its first
    # input and names it.
    if(name STREQUAL "boot_text")
      add_test(NAME fuzz.replay_guard_names_the_input
        COMMAND fuzz_replay_${name} -rss_limit_mb=1 ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
      set_tests_properties(fuzz.replay_guard_names_the_input PROPERTIES LABELS unit TIMEOUT 60
        PASS_REGULAR_EXPRESSION "fuzz replay: [^\n]*fuzz/corpus/boot_text/[^\n]*MiB resident \\(budget 1 MiB\\): over the budget")
    endif()
  endif()
endforeach()
