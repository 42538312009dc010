#ifndef Tarvo_Foundation_Base64Decoder_INCLUDED
#define Tarvo_Foundation_Base64Decoder_INCLUDED

#include <istream>
#include <streambuf>

namespace Tarvo {

/// The stream buffer behind Base64Decoder. Reads base64 text from a source
/// stream it does not own and delivers the octets. Malformed text makes
/// underflow() throw DataFormatException, which the istream turns into badbit.
class Base64DecoderBuf: public std::streambuf
{
public:
    explicit Base64DecoderBuf(std::istream& istr);
    ~Base64DecoderBuf() override;

protected:
    int_type underflow() override;

private:
    // The next character of the source; -1 at its end, -2 when it failed.
    int nextChar();
    [[noreturn]] void fail() const;

    static constexpr int BUFFER_SIZE = 4096;

    std::istream& _istr;
    char          _in[BUFFER_SIZE];
    int           _inPos;
    int           _inLength;
    char          _out[3 * 256];
    bool          _end;    // padding or end of the source seen
    const char*   _pFault; // what was wrong with the text, null while nothing was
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
