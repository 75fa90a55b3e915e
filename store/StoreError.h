#pragma once

#include "store/PodError.h"

// A statement the database refused (a constraint such as the unique day, a type check, a
// trigger): "an error reported by the database provider".
class StoreProviderError : public PodError
{
public:
    using PodError::PodError;
};

// A failure of the database file or engine itself: cannot open, not a database, read-only,
// locked, I/O error, disk full, corrupt.
class StoreEngineError : public PodError
{
public:
    using PodError::PodError;
};

// The store is held by another connection (another program's open transaction, or a lock it
// keeps) past the wait of the statement: the statement may succeed when tried again later.
class StoreBusyError : public StoreEngineError
{
public:
    using StoreEngineError::StoreEngineError;
};
