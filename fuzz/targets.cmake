# The fuzz targets, each with the program code it runs. Built as libFuzzer
# binaries by the fuzz build, and as corpus replayers (replay_main.cpp) by the
# test build, which runs each over its corpus folder.
set(KIT_FUZZ_DIR ${PROJECT_SOURCE_DIR}/fuzz)
set(kit_fuzz_sources_real6_text)
set(kit_fuzz_sources_text_file ${KIT_FUZZ_DIR}/in_process.cpp ${PROJECT_SOURCE_DIR}/verificator/text_file.cpp)
set(kit_fuzz_sources_verificator ${KIT_FUZZ_DIR}/in_process.cpp ${KIT_FUZZ_DIR}/run_verificator.cpp
    ${PROJECT_SOURCE_DIR}/verificator/text_file.cpp ${PROJECT_SOURCE_DIR}/verificator/raport.cpp)
set(kit_fuzz_sources_medii ${KIT_FUZZ_DIR}/in_process.cpp ${KIT_FUZZ_DIR}/run_medii.cpp
    ${PROJECT_SOURCE_DIR}/medii/cautare.cpp)
set(kit_fuzz_sources_concurs ${KIT_FUZZ_DIR}/in_process.cpp ${KIT_FUZZ_DIR}/run_concurs.cpp
    ${PROJECT_SOURCE_DIR}/tests/plain_searches.cpp)
set(kit_fuzz_sources_banda ${KIT_FUZZ_DIR}/in_process.cpp ${KIT_FUZZ_DIR}/run_banda.cpp
    ${PROJECT_SOURCE_DIR}/tests/plain_searches.cpp)
set(KIT_FUZZ_TARGETS real6_text text_file verificator medii concurs banda)

# kit_fuzz_target(NAME PREFIX EXTRA_SOURCE...): PREFIX names the executable.
function(kit_fuzz_target name prefix)
  add_executable(${prefix}_${name} ${KIT_FUZZ_DIR}/fuzz_${name}.cpp ${kit_fuzz_sources_${name}} ${ARGN})
  target_include_directories(${prefix}_${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${prefix}_${name} PRIVATE kit)
endfunction()
