#ifndef Tarvo_Foundation_Config_INCLUDED
#define Tarvo_Foundation_Config_INCLUDED

// The headers use C++17 (std::string_view, inline variables, if constexpr).
// Neither the CMake package nor the pkg-config files choose a standard for
// the application, so that a newer one stays as the application set it; an
// older one stops here rather than in the first C++17 construct.
#if __cplusplus < 201703L
#error "The Tarvo libraries need C++17 or later: compile with -std=c++17 (or newer)"
#endif

#endif
