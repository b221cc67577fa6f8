# The category table (src/ui/categories.tsv) for the build: tavix_read_categories() sets one list
# per column, TAVIX_CATEGORY_<COLUMN> (upper case), in the table's order; the C++ table and the
# content's folders are both made from it.
set(TAVIX_CATEGORY_TABLE ${CMAKE_SOURCE_DIR}/src/ui/categories.tsv)
set(TAVIX_CATEGORY_COLUMNS KEY PREFIX SCAN CLICK LIST LAYER BUTTON MENU HINT CAPTION FIT UNDO)
set(TAVIX_FIT_RULES None Glasses HairStyle Headdress EarLobes Necklace Necktie Chest)

function(tavix_read_categories)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                                                            ${TAVIX_CATEGORY_TABLE})
  file(STRINGS ${TAVIX_CATEGORY_TABLE} lines ENCODING UTF-8 REGEX "^[^#]")
  list(LENGTH TAVIX_CATEGORY_COLUMNS ncol)
  foreach(column IN LISTS TAVIX_CATEGORY_COLUMNS)
    set(out_${column} "")
  endforeach()
  foreach(line IN LISTS lines)
    string(REPLACE "\t" ";" fields "${line}")
    list(LENGTH fields n)
    if(NOT n EQUAL ncol)
      message(FATAL_ERROR "categories.tsv: ${n} fields instead of ${ncol} in: ${line}")
    endif()
    set(i 0)
    foreach(column IN LISTS TAVIX_CATEGORY_COLUMNS)
      list(GET fields ${i} value)
      list(APPEND out_${column} "${value}")
      math(EXPR i "${i} + 1")
    endforeach()
    list(GET fields 10 fit)
    if(NOT fit IN_LIST TAVIX_FIT_RULES)
      message(FATAL_ERROR "categories.tsv: unknown fitting rule '${fit}' (one of ${TAVIX_FIT_RULES})")
    endif()
  endforeach()
  foreach(column IN LISTS TAVIX_CATEGORY_COLUMNS)
    set(TAVIX_CATEGORY_${column} "${out_${column}}" PARENT_SCOPE)
  endforeach()
endfunction()

# Writes the C++ initialisers of the table to OUT (only when they change).
function(tavix_write_category_table out)
  tavix_read_categories()
  set(body "// Made by the build from src/ui/categories.tsv; edit that file instead.\n")
  list(LENGTH TAVIX_CATEGORY_KEY count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    foreach(column IN LISTS TAVIX_CATEGORY_COLUMNS)
      list(GET TAVIX_CATEGORY_${column} ${i} ${column})
    endforeach()
    string(APPEND body
      "{\"${KEY}\", \"${PREFIX}\", \"\\\\pic\\\\${SCAN}\\\\\", \"\\\\pic\\\\${CLICK}\\\\\",\n"
      " &MainState::${LIST}, &TFrmTavix::${LAYER}, &TFrmTavix::${BUTTON}, &TFrmTavix::${MENU},\n"
      " \"${MENU}\", QT_TRANSLATE_NOOP(\"Category\", \"${HINT}\"),\n"
      " QT_TRANSLATE_NOOP(\"Category\", \"${CAPTION}\"), FitRule::${FIT},\n"
      " QT_TRANSLATE_NOOP(\"Category\", \"${UNDO}\")},\n")
  endforeach()
  file(CONFIGURE OUTPUT ${out} CONTENT "${body}" @ONLY)
endfunction()
