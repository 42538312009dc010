#ifndef Tarvo_Foundation_BinaryTextDecoderBuf_INCLUDED
#define Tarvo_Foundation_BinaryTextDecoderBuf_INCLUDED

#include <istream>
#include <streambuf>

namespace Tarvo {

/// What the stream buffers behind Base64Decoder and HexBinaryDecoder share:
/// reads the source stream (not owned) in blocks, hands out the octets a
/// subclass decodes and turns a fault the subclass found into
/// DataFormatException, which the istream turns into badbit.
///
/// A subclass decodes in readImpl(), taking characters from nextChar() and
/// telling a fault through setFault().
class BinaryTextDecoderBuf: public std::streambuf
{
protected:
    /// message is the text of the DataFormatException; the fault found is its
    /// argument.
    BinaryTextDecoderBuf(std::istream& istr, const char* message);
    ~BinaryTextDecoderBuf() override;

    /// Decodes into buffer at most capacity octets and returns how many. It
    /// stops early at the end of the text or at a fault; 0 without a fault is
    /// the end of the data.
    virtual int readImpl(char* buffer, int capacity) = 0;

    /// The next character of the source; -1 at its end, -2 when it failed.
    int nextChar();

    /// what was wrong with the text; the first fault told is kept.
    void setFault(const char* what);
    bool hasFault() const { return _pFault != nullptr; }

    int_type underflow() override;

private:
    [[noreturn]] void fail() const;

    static constexpr int BUFFER_SIZE = 4096;
    static constexpr int OUT_SIZE    = 3 * 256; // whole base64 groups

    std::istream& _istr;
    const char*   _pMessage;
    char          _in[BUFFER_SIZE];
    int           _inPos;
    int           _inLength;
    char          _out[OUT_SIZE];
    const char*   _pFault; // what was wrong with the text, null while nothing was
};

} // namespace Tarvo

#endif
