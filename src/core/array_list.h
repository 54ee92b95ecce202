// The growable arrays and lists of the engine, drawing their memory from the memory manager.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/memory_manager.h"

// An array of owned object pointers {count, elements}; an entry may be null.
template <typename T>
class cARRAY_CLASS {
public:
    cARRAY_CLASS() = default;
    ~cARRAY_CLASS() { SetLength(0); }
    cARRAY_CLASS(const cARRAY_CLASS&) = delete;
    cARRAY_CLASS& operator=(const cARRAY_CLASS&) = delete;

    // New entries are null. Entries cut off by a shorter length are deleted, since the array owns
    // them; length 0 deletes every element and frees the array. False, with nothing changed, when
    // the array cannot be grown.
    bool SetLength(int n) {
        if (n < 0) n = 0;
        if (n == count_) return true;
        for (int i = n; i < count_; ++i) {
            delete items_[i];
            items_[i] = nullptr;
        }
        if (n == 0) {
            MemoryManager::Free(items_);
            items_ = nullptr;
            count_ = 0;
            return true;
        }
        T** grown = static_cast<T**>(MemoryManager::ReAlloc(items_, sizeof(T*) * n, __FILE__, __LINE__));
        if (!grown) {
            if (n < count_) count_ = n;
            return false;
        }
        items_ = grown;
        count_ = n;
        return true;
    }

    int Length() const { return count_; }
    T*& operator[](int i) { return items_[i]; }
    T* operator[](int i) const { return items_[i]; }
    T** Items() const { return items_; }

private:
    int count_ = 0;
    T** items_ = nullptr;
};

// An array of plain records {count, block}; new records read zero.
template <typename T>
class cARRAY_STRUCTURE {
public:
    cARRAY_STRUCTURE() = default;
    ~cARRAY_STRUCTURE() { SetLength(0); }
    cARRAY_STRUCTURE(const cARRAY_STRUCTURE&) = delete;
    cARRAY_STRUCTURE& operator=(const cARRAY_STRUCTURE&) = delete;

    bool SetLength(int n) {
        if (n < 0) n = 0;
        if (n == count_) return true;
        if (n == 0) {
            MemoryManager::Free(items_);
            items_ = nullptr;
            count_ = 0;
            return true;
        }
        T* grown = static_cast<T*>(MemoryManager::ReAlloc(items_, sizeof(T) * n, __FILE__, __LINE__));
        if (!grown) return false;
        items_ = grown;
        count_ = n;
        return true;
    }

    int Length() const { return count_; }
    T& operator[](int i) { return items_[i]; }
    const T& operator[](int i) const { return items_[i]; }
    T* Items() const { return items_; }

private:
    int count_ = 0;
    T* items_ = nullptr;
};

// A list of plain entries {block, capacity, count}: 32 entries at first, doubling when full.
template <typename T>
class List {
public:
    List() {
        items_ = static_cast<T*>(MemoryManager::Alloc(sizeof(T) * kInitial, __FILE__, __LINE__, true));
        capacity_ = items_ ? kInitial : 0;
    }
    ~List() { MemoryManager::Free(items_); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    // False when the block cannot grow.
    bool Add(const T& item) {
        if (count_ == capacity_) {
            uint32_t capacity = capacity_ ? capacity_ * 2 : kInitial;
            T* grown =
                static_cast<T*>(MemoryManager::ReAlloc(items_, sizeof(T) * capacity, __FILE__, __LINE__));
            if (!grown) return false;
            items_ = grown;
            capacity_ = capacity;
        }
        items_[count_++] = item;
        return true;
    }

    T& operator[](uint32_t i) { return items_[i]; }
    const T& operator[](uint32_t i) const { return items_[i]; }
    uint32_t Count() const { return count_; }
    uint32_t Capacity() const { return capacity_; }
    // Empties the list; the block is kept.
    void Clear() { count_ = 0; }

private:
    static constexpr uint32_t kInitial = 32;
    T* items_ = nullptr;
    uint32_t capacity_ = 0;
    uint32_t count_ = 0;
};

// A doubly linked list of items, appended at the tail. The list does not own its items.
template <typename T>
class SLinkedList {
public:
    struct Node {
        Node* next;
        Node* previous;
        T item;
    };

    SLinkedList() = default;
    ~SLinkedList() { Clear(); }
    SLinkedList(const SLinkedList&) = delete;
    SLinkedList& operator=(const SLinkedList&) = delete;

    // False when no node can be had.
    bool Add(const T& item) { return Append(item) != nullptr; }

    // Adds the item at the tail; its node, which stays valid until it is unlinked, or null when no
    // node can be had.
    Node* Append(const T& item) {
        Node* node = static_cast<Node*>(MemoryManager::Alloc(sizeof(Node), __FILE__, __LINE__, true));
        if (!node) return nullptr;
        node->item = item;
        node->previous = last_;
        (last_ ? last_->next : first_) = node;
        last_ = node;
        ++count_;
        return node;
    }

    // Unlinks and frees a node of this list.
    void Unlink(Node* node) {
        (node->previous ? node->previous->next : first_) = node->next;
        (node->next ? node->next->previous : last_) = node->previous;
        MemoryManager::Free(node);
        --count_;
    }

    // Unlinks the first node holding the item. True when found.
    bool Remove(const T& item) {
        for (Node* node = first_; node; node = node->next) {
            if (!(node->item == item)) continue;
            Unlink(node);
            return true;
        }
        return false;
    }

    // Unlinks the last node holding the item. True when found.
    bool RemoveLast(const T& item) {
        for (Node* node = last_; node; node = node->previous) {
            if (!(node->item == item)) continue;
            Unlink(node);
            return true;
        }
        return false;
    }

    void Clear() {
        for (Node* node = first_; node;) {
            Node* next = node->next;
            MemoryManager::Free(node);
            node = next;
        }
        first_ = last_ = nullptr;
        count_ = 0;
    }

    Node* First() const { return first_; }
    Node* Last() const { return last_; }
    int Count() const { return count_; }

    // Iteration from the first node: for (T& item : list).
    class Iterator {
    public:
        explicit Iterator(Node* node) : node_(node) {}
        T& operator*() const { return node_->item; }
        Iterator& operator++() {
            node_ = node_->next;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return node_ != other.node_; }

    private:
        Node* node_;
    };
    Iterator begin() const { return Iterator(first_); }
    Iterator end() const { return Iterator(nullptr); }

private:
    Node* first_ = nullptr;
    Node* last_ = nullptr;
    int count_ = 0;
};
