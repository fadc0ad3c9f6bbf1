/*
 * Declares an operation holding one function, made directly or through a shared-pointer factory
 * and run by main.
 */
#pragma once

#include "Operation.h"

// An operation that runs one function.
class BlockOperation : public Operation
{
public:
    explicit BlockOperation(std::function<void()> block);
    static std::shared_ptr<BlockOperation> blockOperationWithBlock(std::function<void()> block);

    void main() override;

private:
    std::function<void()> m_block;
};
