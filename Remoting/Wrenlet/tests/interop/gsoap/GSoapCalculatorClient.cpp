// A gSOAP client of the calculator service, for InteropTest: calls add,
// divide by zero and multiply (which the service lacks) and prints one line
// per call, with the fault code and text gSOAP read for a fault.
//
//     GSoapCalculatorClient URL

#include "soapH.h"
#include "Calculator.nsmap"

#include <cstdio>

namespace {

void report(struct soap* pSoap, const char* call, int status, int result)
{
    if (status == SOAP_OK)
        std::printf("%s = %d\n", call, result);
    else if (status == SOAP_FAULT)
    {
        const char** pCode = soap_faultcode(pSoap);
        const char** pText = soap_faultstring(pSoap);
        std::printf("%s fault: %s '%s'\n", call, pCode && *pCode ? *pCode : "-", pText && *pText ? *pText : "-");
    }
    else
        std::printf("%s: not a fault, gSOAP error %d\n", call, status);
    soap_destroy(pSoap);
    soap_end(pSoap);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: GSoapCalculatorClient URL\n");
        return 2;
    }
    struct soap* pSoap = soap_new();
    int result = 0;
    int status = soap_call_ns__add(pSoap, argv[1], nullptr, 2, 3, result);
    report(pSoap, "add(2, 3)", status, result);
    status = soap_call_ns__divide(pSoap, argv[1], nullptr, 1, 0, result);
    report(pSoap, "divide(1, 0)", status, result);
    status = soap_call_ns__multiply(pSoap, argv[1], nullptr, 2, 3, result);
    report(pSoap, "multiply(2, 3)", status, result);
    soap_free(pSoap);
    return 0;
}
