# TarvoNet: the server that bench/net-wrk loads with wrk, and an in-process
# keep-alive round trip through our own client.
add_executable(NetLoadServer NetLoadServer.cpp)
target_link_libraries(NetLoadServer PRIVATE Tarvo::Net Threads::Threads)
target_compile_options(NetLoadServer PRIVATE -Wall -Wextra -Wpedantic)

tarvo_add_benchmark(NetRoundTripBench SOURCES NetRoundTripBench.cpp LINKS Tarvo::Net)
