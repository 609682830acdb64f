#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

// The keys that the readers of each kind of catalog object take, so that a
// key no reader takes (a misspelling, a key of another kind) is warned of
// rather than passed over. Keys are case-sensitive, as the readers are.

// The name under which messages about an item go: its `name`, or for an item
// without one (visualizers, feature labels) its `body`; empty when neither is text.
QString catalogItemName(const QVariantMap& item);

// One warning for each key of a catalog's top level that the loader does not take.
QStringList unknownCatalogKeys(const QVariantMap& catalog);

// One warning for each key of an item, and of every object nested in it that
// a reader reads, that the reader of its kind does not take; each names the
// key and the object it sits in ("the Keplerian trajectory of arc 2"), and
// suggests the known key it most likely stands for. An item or object of a
// type no reader knows, or without the type that selects its reader, is left
// to that reader, with all it holds.
QStringList unknownItemKeys(const QVariantMap& item);
