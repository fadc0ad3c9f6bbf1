# Every alert the program shows goes through the one place that shows a name, a path or a
# message as written and wraps a long one (host/foundation/QtInteraction.cpp): no other source
# builds a message box or input dialog of its own, whose text would be read as markup or cut.
# Prints one line per source that does; run with -DROOT=<tree>.
cmake_minimum_required(VERSION 3.20)
set(allowed "host/foundation/QtInteraction.cpp")
set(found 0)
foreach(area host framework product app)
    file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${area}/*.cpp ${ROOT}/${area}/*.h)
    foreach(source IN LISTS sources)
        if(source IN_LIST allowed)
            continue()
        endif()
        # A class name in quotes (a widget asked whether it is one) shows nothing.
        file(STRINGS ${ROOT}/${source} hits REGEX "(^|[^\"])(QMessageBox|QInputDialog|QErrorMessage)")
        if(hits)
            message("${source} shows an alert of its own")
            math(EXPR found "${found} + 1")
        endif()
    endforeach()
endforeach()
if(found GREATER 0)
    message(FATAL_ERROR "${found} source(s) show alerts outside Interaction")
endif()
