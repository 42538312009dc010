#ifndef Tarvo_Bench_LargeDocuments_INCLUDED
#define Tarvo_Bench_LargeDocuments_INCLUDED

namespace Tarvo {
namespace Bench {

/// The large documents of ../shared/corpus that the Fast Infoset benchmarks
/// time, so that the writer's and the parser's figures cover the same files.
const char* const LARGE_DOCUMENTS[] = {
    "layout-scribus-glass-ripples-template", "softwarelist-mame-hash-nes", "treebank-perseus-herodotus-greek",
    "mimeinfo-shared-mime-info-freedesktop", "registry-libreoffice-main-xcd", "ldml-unicode-cldr-ar",
    "osm-osmcode-testdata-grid-all", "polkit-packagekit-actions-policy", "gtkbuilder-libreoffice-printdialog"};

} } // namespace Tarvo::Bench

#endif
