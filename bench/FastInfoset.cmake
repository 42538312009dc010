# TarvoFastInfoset benchmarks; each program is one line.
tarvo_add_benchmark(BitStreamBench SOURCES BitStreamBench.cpp LINKS Tarvo::FastInfoset)
find_package(EXPAT REQUIRED)
find_package(ZLIB REQUIRED)
tarvo_add_benchmark(FastInfosetWriterBench SOURCES FastInfosetWriterBench.cpp
    LINKS Tarvo::FastInfoset Tarvo::XML EXPAT::EXPAT ZLIB::ZLIB)
tarvo_add_benchmark(FastInfosetParserBench SOURCES FastInfosetParserBench.cpp
    LINKS Tarvo::FastInfoset Tarvo::XML EXPAT::EXPAT)
# The whole corpus through every path against expat; bench/corpus prints the tables.
tarvo_add_benchmark(CorpusBench SOURCES CorpusBench.cpp LINKS Tarvo::FastInfoset Tarvo::XML EXPAT::EXPAT)
