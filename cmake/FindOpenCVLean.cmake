# Finds the OpenCV modules of Debian's lean -dev packages (they ship no CMake config files).
# Defines imported targets opencv::core and, when present, opencv::imgproc.
find_path(OpenCVLean_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4)
find_path(OpenCVLean_CONFIG_INCLUDE_DIR opencv2/cvconfig.h
          PATHS /usr/include/${CMAKE_LIBRARY_ARCHITECTURE} PATH_SUFFIXES opencv4)
find_library(OpenCVLean_CORE_LIBRARY opencv_core)
find_library(OpenCVLean_IMGPROC_LIBRARY opencv_imgproc)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(OpenCVLean REQUIRED_VARS OpenCVLean_INCLUDE_DIR OpenCVLean_CORE_LIBRARY)

if(OpenCVLean_FOUND AND NOT TARGET opencv::core)
  set(_dirs ${OpenCVLean_INCLUDE_DIR})
  if(OpenCVLean_CONFIG_INCLUDE_DIR)
    list(APPEND _dirs ${OpenCVLean_CONFIG_INCLUDE_DIR})
  endif()
  add_library(opencv::core UNKNOWN IMPORTED)
  set_target_properties(opencv::core PROPERTIES IMPORTED_LOCATION ${OpenCVLean_CORE_LIBRARY}
                        INTERFACE_INCLUDE_DIRECTORIES "${_dirs}")
  if(OpenCVLean_IMGPROC_LIBRARY)
    add_library(opencv::imgproc UNKNOWN IMPORTED)
    set_target_properties(opencv::imgproc PROPERTIES IMPORTED_LOCATION ${OpenCVLean_IMGPROC_LIBRARY}
                          INTERFACE_LINK_LIBRARIES opencv::core)
  endif()
endif()
