// AuList, the audio classes' one container: a singly linked list of pointers to items with a
// remembered position (the cursor), so that walking it in index order costs one step per
// index. It owns its links, never its items. An index out of range is a programming error.
#pragma once

#include <cassert>

template <class T>
class AuListElem {
public:
    explicit AuListElem(T* item) : data(item) {}
    virtual ~AuListElem() = default;
    T* data;
    AuListElem* next = nullptr;
};

template <class T>
class AuList {
public:
    AuList() = default;
    AuList(const AuList&) = delete;
    AuList& operator=(const AuList&) = delete;
    virtual ~AuList() {
        while (head) {
            AuListElem<T>* e = head;
            head = head->next;
            delete e;
        }
    }

    void goTo(unsigned int i) {
        if (i == currentIndex && current) return;
        if (i == 0 || i < currentIndex || !current) {
            current = head;
            currentIndex = 0;
        }
        while (currentIndex < i && current) {
            current = current->next;
            ++currentIndex;
            ++steps;
        }
    }

    virtual void append(T* item) {
        auto* e = new AuListElem<T>(item);
        if (!head) {
            head = current = e;
            currentIndex = 0;
        } else {
            goTo(count - 1);
            current->next = e;
        }
        ++count;
    }

    virtual void insert(unsigned int i, T* item) {
        assert(i <= count && "0"); // ../libsharedsonic/AuList:78
        if (i == count) {
            append(item);
            return;
        }
        auto* e = new AuListElem<T>(item);
        if (i > 0) {
            goTo(i - 1);
            AuListElem<T>* before = current;
            goTo(i);
            e->next = current;
            before->next = e;
            current = e;
            currentIndex = i;
        } else {
            e->next = head;
            head = current = e;
            currentIndex = 0;
        }
        ++count;
    }

    virtual T* operator[](unsigned int i) {
        assert(i < count && "0"); // ../libsharedsonic/AuList:120
        goTo(i);
        return current->data;
    }

    virtual T* getEntry(unsigned int i) {
        assert(i < count && "0"); // ../libsharedsonic/AuList:133
        goTo(i);
        return current->data;
    }

    virtual void remove(unsigned int i) {
        assert(i < count && "0"); // ../libsharedsonic/AuList:147
        AuListElem<T>* gone;
        if (i > 0) {
            goTo(i - 1);
            gone = current->next;
            current->next = gone->next;
            current = gone->next; // may be null with the index at count - 1 + 1
            currentIndex = i;
        } else {
            gone = head;
            head = current = head->next;
            currentIndex = 0;
        }
        delete gone;
        --count;
    }

    virtual T* replace(unsigned int i, T* item) {
        goTo(i);
        T* old = current->data;
        current->data = item;
        return old;
    }

    virtual unsigned int entries() { return count; }

    unsigned int count = 0;
    unsigned int currentIndex = 0;
    AuListElem<T>* head = nullptr;
    AuListElem<T>* current = nullptr;
    // Links stepped over by goTo since the list was made: what a walk costs.
    unsigned long steps = 0;
};
