# TarvoXML benchmarks: SAXParser against raw expat on the same documents.
find_package(EXPAT REQUIRED)
tarvo_add_benchmark(XMLBench SOURCES XMLBench.cpp LINKS Tarvo::XML EXPAT::EXPAT)
