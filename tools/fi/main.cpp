// fi: converts XML text to Fast Infoset and back, lists a document's events
// and shows what its vocabulary tables did.

#include "EventListing.h"
#include "InputFile.h"
#include "OutputFile.h"
#include "Statistics.h"

#include "Tarvo/Exception.h"
#include "Tarvo/FastInfoset/Converter.h"
#include "Tarvo/FastInfoset/DocumentVocabulary.h"
#include "Tarvo/FastInfoset/FastInfosetParser.h"
#include "Tarvo/XML/InputSource.h"
#include "Tarvo/XML/LexicalHandler.h"
#include "Tarvo/XML/XMLReader.h"
#include "Tarvo/XML/XMLWriter.h"

#include "CommandLine.h"

#include <CLI/CLI.hpp>

#include <climits>
#include <cstdint>
#include <exception>
#include <iostream>
#include <new>
#include <streambuf>
#include <string>

#include <unistd.h>

namespace {

using Tarvo::FastInfoset::Converter;
using Tarvo::FastInfoset::DocumentVocabulary;
using Tarvo::FastInfoset::FastInfosetParser;
using Tarvo::Tools::EventListing;
using Tarvo::Tools::InputFile;
using Tarvo::Tools::OutputFile;
using Tarvo::Tools::Statistics;
using Tarvo::Tools::ToolError;

/// Counts what is written and keeps nothing.
class CountingBuffer: public std::streambuf
{
public:
    // Octets seen so far, from bulk and single-character writes alike.
    std::uint64_t count = 0;

protected:
    // Takes bulk writes whole. Returning n reports them all as accepted; a smaller value would put
    // the stream using this buffer into a failed state.
    std::streamsize xsputn(const char*, std::streamsize n) override
    {
        count += static_cast<std::uint64_t>(n);
        return n;
    }

    // No put area is ever set up, so a single character put into the buffer finds no room and
    // arrives here. A call with eof carries no character and leaves the count alone; not_eof()
    // then returns some other value, because returning eof would signal failure.
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof())) ++count;
        return traits_type::not_eof(c);
    }
};

// Strings of up to 32 octets go into the tables: over the corpus that makes
// documents as small as the Java implementation's (which indexes strings
// shorter than 32 characters) and takes in 32-digit hexadecimal identifiers;
// the library's own default is smaller. Measured in bench/README.md,
// "Indexing limit of fi encode".
const int DEFAULT_INDEX_MAX = 32;

// The subcommands bind their options and file names to one shared object, and several of them
// write to the same input and output members. This works because a run accepts exactly one
// subcommand. The initialisers are the defaults for options left out.
struct Settings
{
    std::string input;
    std::string output;
    bool stripWhitespace = false;
    int indexMax = DEFAULT_INDEX_MAX;
    bool typed = false;
    bool xmlDeclaration = false;
    bool force = false;
    bool pretty = false;
    bool declaration = false;
    bool progress = false;
    bool quiet = false;

    // The quiet flag is tested first; with neither flag set, the choice is left to InputFile's
    // automatic mode.
    InputFile::Progress progressMode() const
    {
        if (quiet) return InputFile::PROGRESS_NEVER;
        return progress ? InputFile::PROGRESS_ALWAYS : InputFile::PROGRESS_AUTO;
    }
};

void wire(FastInfosetParser& parser, Tarvo::XML::ContentHandler* pContent, Tarvo::XML::LexicalHandler* pLexical,
          Tarvo::XML::DTDHandler* pDTD)
{
    parser.setContentHandler(pContent);
    parser.setDTDHandler(pDTD);
    // The handler has to become a LexicalHandler* before it becomes a void*: in a class with
    // several bases the address of that base may differ from the object's, and a void* keeps no
    // type to correct it by. The parameter type of pLexical makes this conversion at the call.
    parser.setProperty(Tarvo::XML::XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<void*>(pLexical));
}

void encode(const Settings& s, InputFile& in)
{
    OutputFile out(s.output);
    int options = 0;
    if (s.stripWhitespace) options |= Converter::STRIP_WHITESPACE;
    if (s.typed) options |= Converter::TYPED_VALUES;
    if (s.xmlDeclaration) options |= Converter::XML_DECLARATION;
    Converter::convertToFIS(in.stream(), out.stream(), s.indexMax, options);
    // An exception from the conversion skips this call on its way to run(), so the output is
    // committed only once the whole document has been converted.
    out.commit();
}

void decode(const Settings& s, InputFile& in)
{
    OutputFile out(s.output);
    int options = 0;
    if (s.declaration) options |= Tarvo::XML::XMLWriter::WRITE_XML_DECLARATION;
    if (s.pretty) options |= Tarvo::XML::XMLWriter::PRETTY_PRINT;
    Converter::convertToXML(in.stream(), out.stream(), options);
    out.commit();
}

void dump(const Settings&, InputFile& in)
{
    OutputFile out("-");
    FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
    // The listing needs the parser as well as its events: for each attribute it asks which
    // algorithm encoded the value.
    EventListing listing(out.stream(), &parser);
    wire(parser, &listing, &listing, &listing);
    Tarvo::XML::InputSource source(in.stream());
    parser.parse(&source);
    out.commit();
}

void stats(const Settings&, InputFile& in)
{
    // Two passes over the document in memory: one to measure its XML text,
    // one to count; a typed handler would not see the text of typed values.
    const std::string fi = in.readAll();

    // Receives the XML text only to measure it, so the text is never held in memory beside the
    // document.
    CountingBuffer counter;
    {
        std::ostream xml(&counter);
        // Options 0 leave out the XML declaration and the indentation that decode can add, so
        // neither counts towards the size.
        Tarvo::XML::XMLWriter writer(xml, 0);
        FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
        wire(parser, &writer, &writer, &writer);
        parser.parseMemoryNP(fi.data(), fi.size());
    }

    // The counting pass gets a parser of its own, declared before the Statistics object that keeps
    // a reference to it.
    FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
    Statistics statistics(parser);
    wire(parser, &statistics, &statistics, &statistics);
    parser.parseMemoryNP(fi.data(), fi.size());

    // Opened after both passes, so a document that fails to parse yields an error message and no
    // partial report.
    OutputFile out("-");
    statistics.print(out.stream(), in.name(), fi.size(), counter.count);
    out.commit();
}

int run(void (*command)(const Settings&, InputFile&), const Settings& s)
{
    std::string name = s.input == "-" ? std::string("standard input") : s.input;
    try
    {
        // Built inside the try block so that an exception from opening the input is reported in
        // the same way as one from the command.
        InputFile in(s.input, s.progressMode());
        command(s, in);
        return 0;
    }
    catch (const ToolError& exc)
    {
        std::cerr << "fi: " << exc.what() << std::endl;
    }
    catch (const Tarvo::Exception& exc)
    {
        std::cerr << "fi: " << name << ": " << exc.displayText() << std::endl;
    }
    catch (const std::bad_alloc&)
    {
        // std::bad_alloc is itself a std::exception, so its handler has to stand before the
        // general one.
        std::cerr << "fi: " << name << ": out of memory" << std::endl;
    }
    catch (const std::exception& exc)
    {
        std::cerr << "fi: " << name << ": " << exc.what() << std::endl;
    }
    return 1;
}

} // namespace


int main(int argc, char** argv)
{
    // Must come before any input or output on the standard streams; the effect of a later call is
    // implementation-defined.
    std::ios::sync_with_stdio(false);

    CLI::App app("Converts XML text to Fast Infoset and back, and shows what a Fast Infoset document holds.\n"
                 "A file name of - is standard input or output.", "fi");
    app.set_version_flag("--version", Tarvo::Tools::versionLine("fi"));
    app.set_help_all_flag("--help-all", "Print this help message with every command's options and exit");
    app.require_subcommand(1);
    // Lets fi's own options follow the command, as in "fi dump --quiet IN.fi". Subcommands inherit
    // this setting when they are created, so it has to be made before the first add_subcommand().
    app.fallthrough();

    Settings s;
    app.add_flag("--progress", s.progress, "Show a progress bar on standard error");
    // excludes() looks the other option up by name, so --progress has to be registered first.
    app.add_flag("--quiet", s.quiet, "Never show a progress bar")->excludes("--progress");

    CLI::App* pEncode = app.add_subcommand("encode", "XML text to Fast Infoset");
    pEncode->add_flag("--strip-whitespace", s.stripWhitespace, "Drop text made only of white space between markup");
    // The upper bound is INT_MAX because the value is stored in an int. The default shown in the
    // help is read from s.indexMax at this point, before parsing can change it.
    pEncode->add_option("--index-max", s.indexMax, "Longest attribute value, text or comment entered into the tables")
        ->check(Tarvo::Tools::integerIn(0, INT_MAX, "a length"))
        ->capture_default_str();
    pEncode->add_flag("--typed", s.typed,
                      "Store numbers, booleans, UUIDs and base64 data as typed values where they read back unchanged");
    pEncode->add_flag("--xml-declaration", s.xmlDeclaration, "Start the document with <?xml encoding='finf'?>");
    pEncode->add_flag("-f,--force", s.force, "Write to standard output even when it is a terminal");
    pEncode->add_option("IN.xml", s.input, "XML text")->required();
    pEncode->add_option("OUT.fi", s.output, "Fast Infoset document")->required();

    CLI::App* pDecode = app.add_subcommand("decode", "Fast Infoset to XML text");
    pDecode->add_flag("--pretty", s.pretty, "One element per line, indented");
    pDecode->add_flag("--declaration", s.declaration, "Start with <?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    pDecode->add_option("IN.fi", s.input, "Fast Infoset document")->required();
    pDecode->add_option("OUT.xml", s.output, "XML text")->required();

    CLI::App* pDump = app.add_subcommand("dump", "List the document's events, one line each");
    pDump->add_option("IN.fi", s.input, "Fast Infoset document")->required();

    CLI::App* pStats = app.add_subcommand("stats", "Sizes, counts and what the vocabulary tables did");
    pStats->add_option("IN.fi", s.input, "Fast Infoset document")->required();

    // The first word that is no option names the command; the options
    // before it are fi's own.
    for (int i = 1; i < argc; ++i)
    {
        const std::string word = argv[i];
        if (!word.empty() && word[0] == '-')
        {
            // Only the part before an equals sign is looked up, so "--quiet=true" is found as
            // "--quiet". Without an equals sign, find() returns npos and substr() keeps the whole
            // word.
            if (!app.get_option_no_throw(word.substr(0, word.find('='))))
                return Tarvo::Tools::usageError("fi", "unknown option '" + word + "'", app.help());
            continue;
        }
        try
        {
            // Called only for the exception it throws on an unknown name; the result is not
            // needed.
            app.get_subcommand(word);
        }
        catch (const CLI::OptionNotFound&)
        {
            return Tarvo::Tools::usageError("fi", "unknown command '" + word + "'", app.help());
        }
        // Words after the command may be its own options or file names, which app does not know by
        // itself, so they are left to the full parse below.
        break;
    }
    // A negative status means that the command should go on; any other value ends the program with
    // that exit status.
    const int status = Tarvo::Tools::parse(app, "fi", argc, argv);
    if (status >= 0) return status;

    if (pEncode->parsed())
    {
        // As compressors do: binary data on a terminal only helps nobody.
        if (s.output == "-" && !s.force && ::isatty(STDOUT_FILENO))
        {
            std::cerr << "fi: Fast Infoset is binary: not writing it to a terminal "
                         "(redirect standard output, or use --force)"
                      << std::endl;
            return 1;
        }
        return run(encode, s);
    }
    if (pDecode->parsed()) return run(decode, s);
    if (pDump->parsed()) return run(dump, s);
    // One subcommand is required and the other three have been ruled out, so this is stats.
    return run(stats, s);
}
