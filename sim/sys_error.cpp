/*
 * Joins the failed action and its errno text into what().
 */
#include "sys_error.h"

#include <cstring>

TSysError::TSysError(const std::string& doing, int error)
    : std::runtime_error(doing + ": " + std::strerror(error)), error_(error) {}
