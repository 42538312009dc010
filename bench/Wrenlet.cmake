# TarvoWrenlet: bench/wrenlet-wrk loads calculator-server (examples/) with wrk.
# For a comparison in the same run it also loads the same add operation
# served by gSOAP, built here when soapcpp2 and libgsoap++ are installed
# (Debian gsoap, libgsoap-dev).
find_program(TARVO_SOAPCPP2 soapcpp2)
find_library(TARVO_GSOAPXX gsoap++)
find_path(TARVO_GSOAP_INCLUDE stdsoap2.h)
if(TARVO_SOAPCPP2 AND TARVO_GSOAPXX AND TARVO_GSOAP_INCLUDE)
    set(gen ${CMAKE_CURRENT_BINARY_DIR}/gsoap)
    set(gen_files ${gen}/soapC.cpp ${gen}/soapServer.cpp ${gen}/soapH.h ${gen}/soapStub.h ${gen}/Calculator.nsmap)
    add_custom_command(OUTPUT ${gen_files}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${gen}
        COMMAND ${TARVO_SOAPCPP2} -S -L -x -w -d ${gen} ${CMAKE_CURRENT_SOURCE_DIR}/gsoap/calculator.h >/dev/null
        DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/gsoap/calculator.h
        COMMENT "soapcpp2 gsoap/calculator.h")
    add_executable(GSoapCalculatorServer gsoap/GSoapCalculatorServer.cpp ${gen}/soapC.cpp ${gen}/soapServer.cpp)
    target_include_directories(GSoapCalculatorServer PRIVATE ${gen} ${TARVO_GSOAP_INCLUDE})
    target_link_libraries(GSoapCalculatorServer PRIVATE ${TARVO_GSOAPXX} Threads::Threads)
else()
    message(STATUS "gSOAP not found: bench/wrenlet-wrk measures calculator-server alone")
endif()
