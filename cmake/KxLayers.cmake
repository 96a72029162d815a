# Engine layers: each layer compiles its own folders as an object library whose include path
# holds only its own folders and those of the layers beneath it, so a header included from a
# layer above fails to build. The layers' objects then go into the one static library kxengine.

set(KX_LAYER_SEES "")
set(KX_LAYER_FOLDERS "")
set(KX_LAYER_OBJECTS "")

# kx_layer(NAME FOLDERS f... [SEES layer...] [ABOVE f... [ABOVE_SEEN_BY file...]] [IN_PROGRAMS]):
# a layer made of the engine folders FOLDERS that may include the headers of FOLDERS and of every
# layer in SEES (and, through them, of what those layers see). The folders ABOVE are compiled and
# linked with the layer but sit above FOLDERS: their sources see FOLDERS and one another, while
# the sources of FOLDERS do not see them, apart from the files ABOVE_SEEN_BY names (paths from the
# top of the tree). Layers that see this one see both. With IN_PROGRAMS the layer's objects are
# not put into kxengine but linked directly into every program that links it, so that none is
# left out of a program.
function(kx_layer name)
  cmake_parse_arguments(L "IN_PROGRAMS" "" "FOLDERS;SEES;ABOVE;ABOVE_SEEN_BY" ${ARGN})
  set(dirs "")
  foreach(folder ${L_FOLDERS})
    list(APPEND dirs ${CMAKE_SOURCE_DIR}/${folder})
  endforeach()
  foreach(lower ${L_SEES})
    if(NOT DEFINED KX_LAYER_DIRS_${lower})
      message(FATAL_ERROR "Engine layer ${name} sees ${lower}, which is not declared before it")
    endif()
    list(APPEND dirs ${KX_LAYER_DIRS_${lower}})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  set(abovedirs "")
  foreach(folder ${L_ABOVE})
    list(APPEND abovedirs ${CMAKE_SOURCE_DIR}/${folder})
  endforeach()
  set(KX_LAYER_DIRS_${name} ${dirs} ${abovedirs} PARENT_SCOPE)

  set(sources "")
  foreach(folder ${L_FOLDERS} ${L_ABOVE})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  # The sources of the folders above, and the named files below them, see the folders above.
  set(seeing "")
  foreach(folder ${L_ABOVE})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND seeing ${found})
  endforeach()
  foreach(file ${L_ABOVE_SEEN_BY})
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${file})
      message(FATAL_ERROR "Engine layer ${name}: ${file}, named to see the folders above, does not exist")
    endif()
    list(APPEND seeing ${CMAKE_SOURCE_DIR}/${file})
  endforeach()
  if(seeing)
    set_property(SOURCE ${seeing} APPEND PROPERTY INCLUDE_DIRECTORIES ${abovedirs})
  endif()
  set(KX_LAYER_FOLDERS ${KX_LAYER_FOLDERS} ${L_FOLDERS} ${L_ABOVE} PARENT_SCOPE)
  if(sources)
    add_library(kx_${name} OBJECT ${sources})
    target_include_directories(kx_${name} PRIVATE ${dirs})
    # The objects serve the shared engine of the test programs as well (kx_shared_engine): they
    # are position-independent, and calls between the engine's own functions are not made
    # interposable, so the static engine of the executable runs as fast as it would without.
    if(KX_ENGINE_SHARED)
      set_target_properties(kx_${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
      target_compile_options(kx_${name} PRIVATE -fno-semantic-interposition)
    endif()
    set(KX_LAYER_OBJECTS ${KX_LAYER_OBJECTS} $<TARGET_OBJECTS:kx_${name}> PARENT_SCOPE)
    if(L_IN_PROGRAMS)
      target_sources(kxengine INTERFACE $<TARGET_OBJECTS:kx_${name}>)
    else()
      target_sources(kxengine PRIVATE $<TARGET_OBJECTS:kx_${name}>)
    endif()
  endif()
endfunction()

# Every engine folder that holds sources must belong to a layer.
function(kx_check_layers)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/engine/*.cpp
       ${CMAKE_SOURCE_DIR}/engine/*.h ${CMAKE_SOURCE_DIR}/platform/*.cpp
       ${CMAKE_SOURCE_DIR}/platform/*.h)
  foreach(file ${all})
    get_filename_component(dir ${file} DIRECTORY)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${dir})
    if(NOT folder IN_LIST KX_LAYER_FOLDERS)
      message(FATAL_ERROR "${folder} belongs to no engine layer: add it to a kx_layer in CMakeLists.txt")
    endif()
  endforeach()
endfunction()

# kx_shared_engine(NAME): a shared library NAME of every layer's objects (the wiring's too), with
# the static engine's include directories and libraries. A program links it in a fraction of the
# time it takes to link the static engine.
function(kx_shared_engine name)
  add_library(${name} SHARED ${CMAKE_SOURCE_DIR}/cmake/empty.cpp ${KX_LAYER_OBJECTS})
  get_target_property(dirs kxengine INTERFACE_INCLUDE_DIRECTORIES)
  get_target_property(libs kxengine INTERFACE_LINK_LIBRARIES)
  target_include_directories(${name} PUBLIC ${dirs})
  target_link_libraries(${name} PUBLIC ${libs})
  # Calls from the engine to its own functions go straight to them, not through the table of
  # symbols the dynamic linker fills at each start (no program replaces an engine function).
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic-functions)
endfunction()
