// Three operations of the calculator service for gSOAP's soapcpp2, as a
// client: document literal in the service namespace with qualified elements.
// multiply is not an operation of the service: the server cannot call it.
//gsoap ns service name: Calculator
//gsoap ns service style: document
//gsoap ns service encoding: literal
//gsoap ns service namespace: http://example.com/calculator
//gsoap ns schema namespace: http://example.com/calculator
//gsoap ns schema elementForm: qualified
//gsoap ns service method-action: add "http://example.com/calculator/add"
//gsoap ns service method-action: divide "http://example.com/calculator/divide"
//gsoap ns service method-action: multiply "http://example.com/calculator/multiply"
int ns__add(int a, int b, int& return_);
int ns__divide(int a, int b, int& return_);
int ns__multiply(int a, int b, int& return_);
