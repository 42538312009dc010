// The add operation served by gSOAP, for bench/wrenlet-wrk to load beside our
// calculator-server: a thread per connection with keep-alive, on 127.0.0.1.
//
//     GSoapCalculatorServer PORT      (0 picks a free port)
//
// Prints "listening on http://127.0.0.1:PORT/soap/Calculator/calc" once it
// accepts connections; runs until killed.

#include "soapH.h"
#include "Calculator.nsmap"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

int ns__add(struct soap*, int a, int b, int& result)
{
    result = static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
    return SOAP_OK;
}

int main(int argc, char** argv)
{
    const int port = argc > 1 ? std::atoi(argv[1]) : 0;
    struct soap* pSoap = soap_new1(SOAP_IO_KEEPALIVE);
    pSoap->bind_flags = SO_REUSEADDR;
    if (!soap_valid_socket(soap_bind(pSoap, "127.0.0.1", port, 100)))
    {
        soap_print_fault(pSoap, stderr);
        return 1;
    }
    sockaddr_in bound{};
    socklen_t length = sizeof(bound);
    getsockname(pSoap->master, reinterpret_cast<sockaddr*>(&bound), &length);
    std::printf("listening on http://127.0.0.1:%d/soap/Calculator/calc\n", ntohs(bound.sin_port));
    std::fflush(stdout);
    for (;;)
    {
        if (!soap_valid_socket(soap_accept(pSoap)))
            continue;
        struct soap* pCopy = soap_copy(pSoap);
        if (!pCopy)
            continue;
        std::thread([pCopy] {
            soap_serve(pCopy);  // every request of the connection while it is kept alive
            soap_destroy(pCopy);
            soap_end(pCopy);
            soap_free(pCopy);
        }).detach();
    }
}
