# Fails when a file of one app/ folder includes from a folder it may not include from. Run
# by the build (app/CMakeLists.txt) with
#   APP_DIR  the app/ folder
#   FOLDERS  "folder:allowed,allowed|folder:..." — each checked folder with those it may
#            include from; the program's own files at app/'s root are allowed to none
#   STAMP    the file written when every include is allowed
# A folder may be one below app/'s folders (ui/shell): a file is checked by the row of the
# deepest folder holding it, and an include names the folder its path names (ui/cloud for
# "ui/cloud/x.h", ui for "ui/x.h"), which must be one of the row's folders exactly. An
# include is taken as app/'s when its first path part names a folder of app/, or when it
# names a file at app/'s root.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" rows "${FOLDERS}")
file(GLOB root_files RELATIVE ${APP_DIR} ${APP_DIR}/*.h ${APP_DIR}/*.cpp)
file(GLOB app_folders RELATIVE ${APP_DIR} LIST_DIRECTORIES true ${APP_DIR}/*)
list(FILTER app_folders EXCLUDE REGEX "\\.")
set(row_folders "")
foreach(row ${rows})
  string(REGEX REPLACE ":.*" "" folder "${row}")
  list(APPEND row_folders ${folder})
endforeach()
set(faults "")
foreach(row ${rows})
  string(REPLACE ":" ";" parts "${row}")
  list(GET parts 0 folder)
  list(GET parts 1 allowed)
  string(REPLACE "," ";" allowed "${allowed}")
  file(GLOB_RECURSE sources ${APP_DIR}/${folder}/*.h ${APP_DIR}/${folder}/*.cpp)
  # The files of a deeper row's folder are that row's.
  foreach(other ${row_folders})
    string(FIND "${other}" "${folder}/" at)
    if(at EQUAL 0)
      list(FILTER sources EXCLUDE REGEX "^${APP_DIR}/${other}/")
    endif()
  endforeach()
  foreach(source ${sources})
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
      string(REGEX MATCH "^[^/]*" first "${included}")
      if(included STREQUAL first)
        # No folder: a file beside this one, or one at app/'s root.
        get_filename_component(beside ${source} DIRECTORY)
        if(NOT included IN_LIST root_files OR EXISTS ${beside}/${included})
          continue()
        endif()
        set(place "app/'s root")
      elseif(NOT first IN_LIST app_folders)
        continue()
      else()
        get_filename_component(place "${included}" DIRECTORY)
        if(place IN_LIST allowed)
          continue()
        endif()
      endif()
      file(RELATIVE_PATH shown ${APP_DIR} ${source})
      list(JOIN allowed ", " allowed_text)
      string(APPEND faults "  app/${shown} includes \"${included}\" (${place}); app/${folder} may include only from ${allowed_text}\n")
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "An app/ folder includes from a folder it may not include from:\n${faults}")
endif()
file(WRITE ${STAMP} "")
