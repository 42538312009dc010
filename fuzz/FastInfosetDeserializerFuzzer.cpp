// The DeserializerFuzzer's inputs with the document read as Fast Infoset:
// the same selector byte, the same signatures, the same deserializer reused
// from one input to the next.

#define TARVO_FUZZ_FAST_INFOSET 1
#include "DeserializerFuzzer.cpp"
