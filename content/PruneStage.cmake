# Removes the pictures of a stage folder that its list of files no longer names: an item redrawn
# as .png would otherwise leave its old .bmp beside it, and the packer refuses two pictures that
# the program would take for one.
#   cmake -DSTAGE=folder -DKEEP=list-file -P PruneStage.cmake
cmake_minimum_required(VERSION 3.25)
file(STRINGS "${KEEP}" keep)
file(GLOB pictures "${STAGE}/*.bmp" "${STAGE}/*.png" "${STAGE}/*.jpg" "${STAGE}/*.jpeg")
foreach(picture IN LISTS pictures)
  get_filename_component(name "${picture}" NAME)
  if(NOT name IN_LIST keep)
    file(REMOVE "${picture}")
  endif()
endforeach()
