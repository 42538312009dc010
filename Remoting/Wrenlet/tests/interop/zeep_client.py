"""Calls every operation of the calculator service with python3-zeep, driven
by a WSDL, and prints one line per call for the test to compare.

usage: zeep_client.py WSDL ADDRESS|- standard|default
ADDRESS overrides the WSDL's soap:address ("-" keeps it). With "standard"
the server sends standard faults and zeep must raise a Fault with the code
soap:Server for divide by zero and soap:Client for a missing parameter; with
"default" those calls are left to the test, which checks the raw reply instead.
"""
import sys

import zeep
import zeep.exceptions
import zeep.xsd

BINDING = "{http://example.com/calculator}CalculatorBinding"


def main():
    wsdl, address, faults = sys.argv[1:4]
    client = zeep.Client(wsdl)
    service = client.service if address == "-" else client.create_service(BINDING, address)

    print("add(2, 3) =", service.add(a=2, b=3))
    print("add(2147483647, 1) =", service.add(a=2147483647, b=1))
    text = "a <b> & \"c\" ]]> caf\u00e9 \U0001F642  "
    print("echoString =", ascii(service.echoString(s=text)), "same:", service.echoString(s=text) == text)
    data = bytes([0, 1, 254, 255]) * 100
    print("echoBase64 same:", service.echoBase64(data=data) == data)
    p = service.echoStruct(p={"x": -3, "y": 4, "label": "origin <&>"})
    print("echoStruct =", p.x, p.y, ascii(p.label))
    print("echoInts =", list(service.echoInts(values=[1, -2, 2147483647])))
    print("divide(-7, 2) =", service.divide(a=-7, b=2))
    print("whoAmI =", ascii(service.whoAmI(greeting="hello", _soapheaders={"auth": {"token": "t0k"}})))
    if faults == "standard":
        try:
            service.divide(a=1, b=0)
            print("divide(1, 0): no fault")
        except zeep.exceptions.Fault as fault:
            print("divide(1, 0) fault:", fault.code, ascii(fault.message))
        # SkipValue leaves b out of the request, past zeep's own check: the
        # server cannot call add, which is the caller's fault.
        try:
            service.add(a=2, b=zeep.xsd.SkipValue)
            print("add(2): no fault")
        except zeep.exceptions.Fault as fault:
            print("add(2) fault:", fault.code, ascii(fault.message))


if __name__ == "__main__":
    main()
