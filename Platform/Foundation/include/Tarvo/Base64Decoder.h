#ifndef Tarvo_Foundation_Base64Decoder_INCLUDED
#define Tarvo_Foundation_Base64Decoder_INCLUDED

#include "Tarvo/BinaryTextDecoderBuf.h"

#include <istream>

namespace Tarvo {

/// The stream buffer behind Base64Decoder. Reads base64 text from a source
/// stream it does not own and delivers the octets. Malformed text makes
/// underflow() throw DataFormatException, which the istream turns into badbit.
class Base64DecoderBuf: public BinaryTextDecoderBuf
{
public:
    explicit Base64DecoderBuf(std::istream& istr);
    ~Base64DecoderBuf() override;

protected:
    int readImpl(char* buffer, int capacity) override;

private:
    bool _end; // padding or end of the source seen
};

/// Base class that constructs the buffer before the stream that uses it.
class Base64DecoderIOS
{
protected:
    explicit Base64DecoderIOS(std::istream& istr): _buf(istr) {}
    Base64DecoderBuf _buf;
};

/// An input stream that reads base64 text from another stream (not owned) and
/// yields the octets it encodes.
///
/// White space (space, tab, CR, LF) between characters is skipped. The last
/// group may be padded with "=" or left unpadded when it holds two or three
/// characters; after padding only white space may follow.
///
/// How a reader tells the outcomes apart: text that decodes cleanly to its end
/// leaves the stream at eof() without bad(); malformed text (a character
/// outside the alphabet, misplaced padding, a lone last character) stops the
/// stream with badbit set after the octets decoded before the fault. A caller
/// that prefers an exception calls exceptions(std::ios::badbit) and gets the
/// DataFormatException. One thread at a time.
class Base64Decoder: private Base64DecoderIOS, public std::istream
{
public:
    explicit Base64Decoder(std::istream& istr);
    ~Base64Decoder() override;
};

} // namespace Tarvo

#endif
