# The category table (src/ui/categories.tsv) for the build: tavix_read_categories() sets one list
# per column it reads, TAVIX_CATEGORY_<COLUMN> (upper case), in the table's order, for the
# content's folders and the packer's prefixes; the program embeds the table's text and reads it
# with its own parser (src/doc/Categories.cpp), which also checks every value (fitting rules,
# places, flags). Columns are found by the table's header line, so their order is free.
set(TAVIX_CATEGORY_TABLE ${CMAKE_SOURCE_DIR}/src/ui/categories.tsv)
# The columns the build itself reads; the program's parser requires the rest.
set(TAVIX_CATEGORY_COLUMNS KEY PREFIX SCAN PAIR)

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

# Writes the table's text to OUT as a C++ string literal (only when it changes); the program
# reads it at start. The table is read here first, so a malformed one stops the build early.
function(tavix_write_category_table out)
  tavix_read_categories()
  file(READ ${TAVIX_CATEGORY_TABLE} text)
  if(text MATCHES "\\)tsv\"")
    message(FATAL_ERROR "categories.tsv: holds the text )tsv\"")
  endif()
  set(body "// Made by the build from src/ui/categories.tsv; edit that file instead.\nR\"tsv(${text})tsv\"\n")
  set(old "")
  if(EXISTS ${out})
    file(READ ${out} old)
  endif()
  if(NOT old STREQUAL body)
    file(WRITE ${out} "${body}")
  endif()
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
