/*
 * Wraps one function as an operation whose main runs it; an empty function makes main do nothing.
 */
#include "BlockOperation.h"

BlockOperation::BlockOperation(std::function<void()> block)
    : m_block(std::move(block))
{}

std::shared_ptr<BlockOperation> BlockOperation::blockOperationWithBlock(std::function<void()> block)
{
    return std::make_shared<BlockOperation>(std::move(block));
}

void BlockOperation::main()
{
    if (m_block)
        m_block();
}
