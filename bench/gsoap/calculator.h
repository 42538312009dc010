// The add operation of the calculator service for gSOAP's soapcpp2: document
// literal in the service namespace with qualified elements, so that it reads
// the same requests as our calculator-server and answers the same way.
//gsoap ns service name: Calculator
//gsoap ns service style: document
//gsoap ns service encoding: literal
//gsoap ns service namespace: http://example.com/calculator
//gsoap ns schema namespace: http://example.com/calculator
//gsoap ns schema elementForm: qualified
//gsoap ns service method-action: add "http://example.com/calculator/add"
int ns__add(int a, int b, int& return_);
