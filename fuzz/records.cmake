# The record cutter's libFuzzer target, included from fuzz/CMakeLists.txt.
add_executable(fuzz_records ${CMAKE_CURRENT_LIST_DIR}/fuzz_records.cpp)
target_link_libraries(fuzz_records PRIVATE brindlewick_engine Qt6::Core)
target_link_options(fuzz_records PRIVATE -fsanitize=fuzzer)
