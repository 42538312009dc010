#ifndef Tarvo_FastInfoset_NullRefEncoding_INCLUDED
#define Tarvo_FastInfoset_NullRefEncoding_INCLUDED

#include "Tarvo/FastInfoset/NullEncoding.h"

#include <string>

namespace Tarvo {
namespace FastInfoset {

/// Plain character data that refers to a string owned elsewhere, such as a
/// vocabulary entry, instead of holding a copy. The parser keeps one and
/// re-points it for every string a document gives by index.
///
/// The referenced string must outlive every use of the object and must not
/// change while the object is written or delivered. The object itself is
/// immutable: its writable content and merge() throw.
class NullRefEncoding: public NullEncoding
{
public:
    explicit NullRefEncoding(const std::string& data);
    /// A temporary would be gone before the object is used.
    explicit NullRefEncoding(std::string&&) = delete;

    /// Points the object at another string.
    void setData(const std::string& data);
    void setData(std::string&&) = delete;

    /// The referenced string.
    const std::string& content() const override;
    /// Throws Tarvo::InvalidAccessException.
    std::string& content() override;
    /// Throws Tarvo::InvalidAccessException, whatever other is.
    bool merge(const Encoding& other) override;

protected:
    ~NullRefEncoding() override;

private:
    const std::string* _data; // not owned
};


//
// inlines
//

inline void NullRefEncoding::setData(const std::string& data)
{
    _data = &data;
}

} } // namespace Tarvo::FastInfoset

#endif
