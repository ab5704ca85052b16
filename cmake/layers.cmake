# The folders of src/, lowest first. A folder's code may include and link only the
# folders before it: each folder builds into a library of its own whose include root
# holds its own folder and the folders below and nothing else, so an include that runs
# upward fails to compile and a call that does fails to link.
set(KVAREL_LAYERS platform common io camera octree format image text skybox terrain render video
    scene app)

# kvarel_add_layers(LEFT_OUT...): the library kvarel_<folder> of every folder, linked to
# the one below it; LEFT_OUT are sources built elsewhere or not at all.
function(kvarel_add_layers)
  set(visible "")
  set(below "")
  foreach(layer ${KVAREL_LAYERS})
    list(APPEND visible ${layer})
    set(root ${CMAKE_BINARY_DIR}/layers/${layer})
    file(MAKE_DIRECTORY ${root})
    foreach(folder ${KVAREL_LAYERS})
      file(REMOVE ${root}/${folder})  # the link only: a reordered list leaves none behind
    endforeach()
    foreach(folder ${visible})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
    endforeach()

    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${layer}/*.cpp)
    if(ARGN)
      list(REMOVE_ITEM sources ${ARGN})
    endif()
    if(sources)
      add_library(kvarel_${layer} STATIC ${sources})
      target_include_directories(kvarel_${layer} PRIVATE ${root})
      target_compile_options(kvarel_${layer} PRIVATE ${KVAREL_WARNINGS})
      set(scope PUBLIC)
    else()
      add_library(kvarel_${layer} INTERFACE)  # headers only
      set(scope INTERFACE)
    endif()
    if(below)
      target_link_libraries(kvarel_${layer} ${scope} ${below})
    endif()
    set(below kvarel_${layer})
  endforeach()
endfunction()
