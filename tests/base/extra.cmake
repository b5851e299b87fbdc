# A text CP932 cannot hold must not compile: each case of must_not_compile/ through the
# compiler alone, passing only when it stops at the literal's own check. Case 0 compiles.
get_target_property(_sjis_includes chat3_platform INCLUDE_DIRECTORIES)
list(TRANSFORM _sjis_includes PREPEND -I)
foreach(_case 0 1 2 3 4 5 6)
  add_test(NAME sjis_literal_rejects_${_case}
           COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only ${_sjis_includes} -DCASE=${_case}
                   ${CMAKE_CURRENT_SOURCE_DIR}/base/must_not_compile/sjis_literal_rejects.cpp)
  if(_case EQUAL 0)
    set_tests_properties(sjis_literal_rejects_${_case} PROPERTIES LABELS unit)
  else()
    set_tests_properties(sjis_literal_rejects_${_case} PROPERTIES LABELS unit
                         PASS_REGULAR_EXPRESSION "CP932 lacks")
  endif()
endforeach()
