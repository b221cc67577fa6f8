# The category table (src/ui/categories.tsv) for the build: tavix_read_categories() sets one list
# per column, TAVIX_CATEGORY_<COLUMN> (upper case), in the table's order; the C++ table, the
# content's folders and the packer's prefixes are all made from it. Columns are found by the
# table's header line, so their order there is free.
set(TAVIX_CATEGORY_TABLE ${CMAKE_SOURCE_DIR}/src/ui/categories.tsv)
set(TAVIX_CATEGORY_COLUMNS
    KEY PREFIX SCAN CLICK LIST LAYER BUTTON MENU HINT CAPTION FIT UNDO
    STACK SAVE SHADOW TWIN PAIR ANGLE PLACE ABOVE)
set(TAVIX_FIT_RULES None Glasses HairStyle Headdress EarLobes Necklace Necktie Chest)

function(tavix_read_categories)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                                                            ${TAVIX_CATEGORY_TABLE})
  file(STRINGS ${TAVIX_CATEGORY_TABLE} lines ENCODING UTF-8 REGEX "^[^#]")
  list(POP_FRONT lines header)
  string(REPLACE "\t" ";" header "${header}")
  string(TOUPPER "${header}" header)
  list(LENGTH header ncol)
  foreach(column IN LISTS TAVIX_CATEGORY_COLUMNS)
    list(FIND header ${column} at_${column})
    if(at_${column} LESS 0)
      message(FATAL_ERROR "categories.tsv: the header line has no column '${column}'")
    endif()
    set(out_${column} "")
  endforeach()
  foreach(line IN LISTS lines)
    string(REPLACE "\t" ";" fields "${line}")
    list(LENGTH fields n)
    if(NOT n EQUAL ncol)
      message(FATAL_ERROR "categories.tsv: ${n} fields instead of ${ncol} in: ${line}")
    endif()
    foreach(column IN LISTS TAVIX_CATEGORY_COLUMNS)
      list(GET fields ${at_${column}} value)
      list(APPEND out_${column} "${value}")
    endforeach()
    list(GET fields ${at_FIT} fit)
    if(NOT fit IN_LIST TAVIX_FIT_RULES)
      message(FATAL_ERROR "categories.tsv: unknown fitting rule '${fit}' (one of ${TAVIX_FIT_RULES})")
    endif()
  endforeach()
  foreach(column IN LISTS TAVIX_CATEGORY_COLUMNS)
    set(TAVIX_CATEGORY_${column} "${out_${column}}" PARENT_SCOPE)
  endforeach()
endfunction()

# "yes"/"no" of a column as a C++ literal.
function(tavix_category_flag out value)
  if(value STREQUAL "yes")
    set(${out} true PARENT_SCOPE)
  elseif(value STREQUAL "no")
    set(${out} false PARENT_SCOPE)
  else()
    message(FATAL_ERROR "categories.tsv: '${value}' where yes or no belongs")
  endif()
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
    tavix_category_flag(SHADOW ${SHADOW})
    tavix_category_flag(PAIR ${PAIR})
    tavix_category_flag(ANGLE ${ANGLE})
    if(TWIN STREQUAL "-")
      set(TWIN nullptr)
    else()
      set(TWIN "&TFrmTavix::${TWIN}")
    endif()
    if(NOT PLACE MATCHES "^[0-9]+,[0-9]+$")
      message(FATAL_ERROR "categories.tsv: place '${PLACE}' is not left,top")
    endif()
    string(APPEND body
      "{\"${KEY}\", \"${PREFIX}\", \"\\\\pic\\\\${SCAN}\\\\\", \"\\\\pic\\\\${CLICK}\\\\\",\n"
      " &MainState::${LIST}, &TFrmTavix::${LAYER}, &TFrmTavix::${BUTTON}, &TFrmTavix::${MENU},\n"
      " \"${MENU}\", QT_TRANSLATE_NOOP(\"Category\", \"${HINT}\"),\n"
      " QT_TRANSLATE_NOOP(\"Category\", \"${CAPTION}\"), FitRule::${FIT},\n"
      " QT_TRANSLATE_NOOP(\"Category\", \"${UNDO}\"),\n"
      " ${STACK}, ${SAVE}, ${SHADOW}, ${TWIN}, ${PAIR}, ${ANGLE}, {${PLACE}}, \"${BUTTON}\", \"${ABOVE}\"},\n")
  endforeach()
  file(CONFIGURE OUTPUT ${out} CONTENT "${body}" @ONLY)
endfunction()

# Writes the packer's view of the table to OUT: one {prefix, anchors left to right} initialiser a
# category, in the table's order.
function(tavix_write_category_prefixes out)
  tavix_read_categories()
  set(body "// Made by the build from src/ui/categories.tsv; edit that file instead.\n")
  foreach(prefix pair IN ZIP_LISTS TAVIX_CATEGORY_PREFIX TAVIX_CATEGORY_PAIR)
    tavix_category_flag(flag ${pair})
    string(APPEND body "{\"${prefix}\", ${flag}},\n")
  endforeach()
  file(CONFIGURE OUTPUT ${out} CONTENT "${body}" @ONLY)
endfunction()
