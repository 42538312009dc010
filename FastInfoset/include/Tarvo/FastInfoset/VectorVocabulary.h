#ifndef Tarvo_FastInfoset_VectorVocabulary_INCLUDED
#define Tarvo_FastInfoset_VectorVocabulary_INCLUDED

#include "Tarvo/FastInfoset/QualifiedNameEntry.h"
#include "Tarvo/FastInfoset/Vocabulary.h"

#include <memory>
#include <string>

namespace Tarvo {
namespace FastInfoset {

/// A vocabulary table that appends without looking anything up, as a reader
/// must: every literal a document marks for indexing gets its own index,
/// even when the same value is already present.
template <class T>
class VectorVocabulary: public Vocabulary<T>
{
public:
    /// capacity is accepted and ignored; the placeholder is entered.
    explicit VectorVocabulary(unsigned long capacity = 0)
    {
        (void) capacity;
        this->_index.push_back(T());
    }

    unsigned int index(const T& value, bool& existed) override
    {
        existed = false;
        this->_index.push_back(value);
        return static_cast<unsigned int>(this->_index.size() - 1);
    }

    /// A linear search; the first match wins.
    unsigned int exists(const T& value, bool& existed) const override
    {
        for (std::size_t i = 0; i < this->_index.size(); ++i)
        {
            if (this->_index.at(i) == value)
            {
                existed = true;
                return static_cast<unsigned int>(i);
            }
        }
        existed = false;
        return Vocabulary<T>::NOT_FOUND;
    }

    const T& value(unsigned int idx) const override { return this->_index.at(idx); }
    std::size_t size() const override { return this->_index.size(); }
    bool empty() const override { return this->_index.empty(); }

    Vocabulary<T>* subtract(const Vocabulary<T>& other) const override
    {
        std::unique_ptr<VectorVocabulary> ptrResult(new VectorVocabulary(NoPlaceholder()));
        this->enterMissing(other, *ptrResult);
        return ptrResult.release();
    }

    Vocabulary<T>* clone() const override { return new VectorVocabulary(*this); }

    bool truncate(std::size_t size) override
    {
        this->_index.truncate(size);
        return true;
    }

private:
    struct NoPlaceholder {};
    explicit VectorVocabulary(NoPlaceholder) {}
    VectorVocabulary(const VectorVocabulary& other): Vocabulary<T>(other) {}
};

extern template class VectorVocabulary<std::string>;
extern template class VectorVocabulary<QualifiedNameEntry>;

} } // namespace Tarvo::FastInfoset

#endif
