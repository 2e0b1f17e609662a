#pragma once

// The kinds of symbol table, one row each; not for use outside platform/db.

#include "platform/db/DnDbInternal.h"

#include <span>
#include <string_view>

namespace DnDbDetail {

// A tag a new record starts with, after its name.
struct NewRecordTag {
    int code;
    const char* value;
};

// One row per symbol table kind: the DXF name of the table and of its records, the drawing's
// slot for it, its two classes, and what a record made in code holds (its subclass marker and
// the tags after its name), so that it is as whole as one read from a file. A drawing that
// lacks a table gets an empty one, made in this order.
struct TableKind {
    const char* name;
    DnDbObjectId DatabaseImpl::*slot;
    DnDbSymbolTable* (*makeTable)(DnDbRecord&& r);
    DnDbObject* (*makeRecord)(DnDbRecord&& r);
    const char* marker;
    std::span<const NewRecordTag> newTags;
};

const TableKind* FindTableKind(std::string_view name);
// Every row, in the order a drawing's missing tables are made.
std::span<const TableKind> TableKinds();

// Fills an empty record as a new record of the kind named (a row's name) with an empty name.
void StartNewRecord(DnDbRecord& r, std::string_view kindName);

} // namespace DnDbDetail
