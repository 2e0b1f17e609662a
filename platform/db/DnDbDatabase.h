#pragma once

#include "platform/db/DnDbObject.h"
#include "platform/db/DnDbSymbolTable.h"
#include "platform/db/DnResBuf.h"

#include <memory>
#include <string>
#include <string_view>

namespace DnDbDetail {
struct DatabaseImpl;
}

// One drawing. Created empty or with the default drawing content (layer "0", linetypes
// ByBlock, ByLayer and Continuous, text style and dimension style "Standard", blocks
// "*Model_Space" and "*Paper_Space"), read from a DXF file, saved as DXF. Each database
// is used by one thread at a time; several may be open at once on different threads.
class DnDbDatabase {
public:
    explicit DnDbDatabase(bool buildDefaultDrawing = true, bool noDocument = true);
    ~DnDbDatabase();
    DnDbDatabase(const DnDbDatabase&) = delete;
    DnDbDatabase& operator=(const DnDbDatabase&) = delete;

    // Reads an ASCII DXF file (R12 to R2018) into a database made without default content.
    // On failure the database is left empty and lastError() names the file, the reason
    // and, for a damaged file, the line. ".dwg" and other non-DXF files: eDwgNotSupported,
    // eNotDxfFile. A file larger than maxFileSize() is never read (eInputTooLarge); memory
    // that cannot be had while reading gives eOutOfMemory.
    Dn::ErrorStatus readDxfFile(const char* path);
    static size_t maxFileSize();
    // The same from memory (name is used in messages only).
    Dn::ErrorStatus readDxfBuffer(const char* data, size_t size, const char* name = "<memory>");
    const std::string& lastError() const;
    int lastErrorLine() const; // 0 when the error has no line

    // Writes the drawing as DXF in its own version and code page, atomically (a temporary
    // file beside the target renamed over it). Erased objects are left out.
    Dn::ErrorStatus saveAs(const char* path);
    // The same into a string.
    Dn::ErrorStatus writeDxf(std::string& out) const;

    // The file read or last saved; empty for a new drawing.
    const std::string& fileName() const;
    // "AC1009" (R12) ... "AC1032" (R2018); "AC1027" for a new drawing.
    std::string version() const;
    // "ANSI_1252", "ANSI_936", ... as in $DWGCODEPAGE.
    std::string codePage() const;
    // Next handle to be given out.
    DnDbHandle handseed() const;

    // Handle -> id. Without creation, eUnknownHandle for a handle no object has; with
    // creation, a new id (whose object cannot be opened) is made for it. eNullHandle for 0.
    Dn::ErrorStatus getObjectId(DnDbObjectId& id, bool createIfNotFound, DnDbHandle h);

    DnDbObjectId blockTableId() const;
    DnDbObjectId layerTableId() const;
    DnDbObjectId textStyleTableId() const;
    DnDbObjectId linetypeTableId() const;
    DnDbObjectId dimStyleTableId() const;
    DnDbObjectId viewportTableId() const;
    DnDbObjectId viewTableId() const;
    DnDbObjectId ucsTableId() const;
    DnDbObjectId regAppTableId() const;
    DnDbObjectId modelSpaceId() const;
    DnDbObjectId paperSpaceId() const;

    Dn::ErrorStatus getBlockTable(DnDbBlockTable*& t, DnDb::OpenMode mode);
    Dn::ErrorStatus getLayerTable(DnDbLayerTable*& t, DnDb::OpenMode mode);
    Dn::ErrorStatus getTextStyleTable(DnDbTextStyleTable*& t, DnDb::OpenMode mode);
    Dn::ErrorStatus getLinetypeTable(DnDbLinetypeTable*& t, DnDb::OpenMode mode);
    Dn::ErrorStatus getDimStyleTable(DnDbDimStyleTable*& t, DnDb::OpenMode mode);
    Dn::ErrorStatus getSymbolTable(DnDbSymbolTable*& t, std::string_view tableName,
                                   DnDb::OpenMode mode);

    // Header variable by name ("LUNITS" or "$LUNITS", letter case ignored). The buffer gets
    // the type by group code: 10 point kDnRtPoint; 40..48 kDnRtReal; 50..58 kDnRtAngle;
    // 60..79, 170..179, 270..289, 290..299, 370..389 kDnRtShort; 90..99 kDnRtLong;
    // texts and handles kDnRtText (owned copy). A variable missing from the drawing has its
    // documented default (the table in DnDbHeaderVars.cpp); eKeyNotFound for an unknown name.
    Dn::ErrorStatus getHeaderVar(std::string_view name, DnResBuf& out) const;
    // Sets (or adds) a header variable of the type of the buffer.
    Dn::ErrorStatus setHeaderVar(std::string_view name, const DnResBuf& value);

    // Objects currently open (read or write); 0 when every open was closed.
    size_t openObjectCount() const;
    // Grows with every open for write and header write: equal counts mean no change between.
    uint64_t changeCount() const;
    size_t objectCount() const;
    // False when no real number an object was read with can be unusable
    // (DnDbRecord::isUnusableNumber), so looking for them right after reading finds none;
    // objects changed or added since are not counted.
    bool readNumbersMayBeUnusable() const;
    // False when no two objects were read with one handle, so looking for entities that
    // share one right after reading finds none; objects changed or added since are not
    // counted.
    bool readHandlesMayRepeat() const;

    // For the library's own use.
    DnDbDetail::DatabaseImpl& impl() { return *mImpl; }
    const DnDbDetail::DatabaseImpl& impl() const { return *mImpl; }

private:
    std::unique_ptr<DnDbDetail::DatabaseImpl> mImpl;
};
