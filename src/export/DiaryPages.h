#pragma once

#include "DiaryExport.h"

class QIODevice;
class QPagedPaintDevice;

// The diary on paper: the same entries as an export, laid out page after page on a PDF or a
// printer. Qt GUI (text layout, fonts, painting); the choosing and ordering is DiaryExport.h's.
//
// Entries follow one another down the page, each under its date in bold, its fields captioned as
// in the editor and its texts with their line breaks kept; an entry that does not fit goes on
// over the next page, and one that would start with no room for a few lines starts on the next
// page instead. Each page is numbered at its foot. The text is set in Liberation Sans (PT Sans or
// DejaVu Sans where it is missing), which hold Cyrillic.
namespace exporting
{

// A writer of entries onto the device's pages, in its page size. Begun, it paints on the device
// until it is ended or dropped.
std::unique_ptr<Writer> PageWriter(QPagedPaintDevice &device);
// A writer of a PDF on A4 to the device, its title the heading's.
std::unique_ptr<Writer> PdfWriter(QIODevice &device);

// Lays the entries out on the device's pages, in its page size. False when stopped through
// `progress`; what was painted until then is on the device.
bool PaintPages(QPagedPaintDevice &device, const Heading &heading, const QList<Entry> &entries,
                const Progress &progress = {});

// A PDF of the entries, on A4, written to the device. False when stopped through `progress`.
bool WritePdf(QIODevice &device, const Heading &heading, const QList<Entry> &entries,
              const Progress &progress = {});

} // namespace exporting
