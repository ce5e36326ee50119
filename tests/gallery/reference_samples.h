/*
 * Builds fixed replies by parsing JSON text held in raw string literals, so a backslash sequence
 * such as \n reaches the JSON parser untouched and is decoded there. Each call returns a fresh
 * value that a caller can change without affecting others. The functions share no state and need
 * no order of calls, and being inline they can be included by several test programs.
 */
#pragma once

// Sample replies of the dictionary, library and notes pages for the gallery (some notes hold hostile
// HTML, as learners may write).
#include "core/json.h"

namespace qv::test {

// "Haus" has two meanings and "Hauptbahnhof" one, so lists of both lengths appear. The id w1 is
// the one that notes below refer to.
inline Json sampleWords()
{
    return parseJson(R"({"language":"German","partsOfSpeech":["noun","verb"],"results":[
        {"_id":"w1","word":"Haus","partOfSpeech":"noun","meaningChinese":["房子","家"]},
        {"_id":"w2","word":"Hauptbahnhof","partOfSpeech":"noun","meaningChinese":["火车总站"]},
        {"_id":"w3","word":"hausen","partOfSpeech":"verb","meaningChinese":["居住","肆虐"]}]})");
}

// The first note has a line break in its message and harmless markup in its reply. The second
// mixes event handlers, a script link, a form and a style sheet with ordinary text, so a page can
// show whether the text survives without them.
inline Json sampleNotes()
{
    return parseJson(R"({"language":"German","results":[
        {"message":"Haus 的复数是什么？\n为什么有变音？","reply":"<p>复数是 <b>Häuser</b>，a 变成 ä。</p><audio src=\"https://media.quillavern.test/haeuser.mp3\"></audio>","type":"word","objectId":"w1"},
        {"message":"<p>Haus <img src=\"https://tracker.example.com/p.gif\" onerror=\"alert('x')\"> 怎么读？<a href=\"javascript:alert(1)\">点这里</a></p><svg onload=\"alert(2)\"></svg>","reply":"<form action=\"https://phish.example.com/\"><input name=\"password\"></form><link rel=\"stylesheet\" href=\"https://tracker.example.com/x.css\">读作 [haʊ̯s]。<script>alert(3)</script>","type":"card","objectId":"c1"}]})");
}

// Covers the gaps a page must handle: empty tags, an empty note, and an Arabic sentence with
// leading spaces for right-to-left layout. The questions point at a card, a word and a paragraph.
inline Json savedLibrary()
{
    return parseJson(R"({"success":true,"course":"German A1",
        "questions":[{"_id":"q1","tag":"语法","message":"<p>为什么是 <b>dem</b> Mann？</p>","reply":"mit 支配第三格。","type":"card","objectId":"c1"},
                     {"_id":"q2","tag":"","message":"Haus 的复数？","reply":"Häuser","type":"word","objectId":"w1"},
                     {"_id":"q3","tag":"发音","message":"ö 怎么读？","reply":"圆唇的 e。","type":"paragraph","objectId":"p9"}],
        "sentences":[{"_id":"s1","tag":"日常","text":"Ich lerne gern Deutsch.","chineseTranslation":"我喜欢学德语。","note":"gern 放在动词后。"},
                     {"_id":"s2","tag":"","text":"  مرحبا بك في البيت","chineseTranslation":"欢迎回家。","note":""}],
        "materials":[{"_id":"m1","name":"名词的复数","type":"lecture"},{"_id":"m2","name":"Ein Haus am See","type":"article"},
                     {"_id":"m3","name":"在柏林找房子","type":"video"}]})");
}

// The times are in UTC and near the ends of the day: 17:05 is already the next day at UTC+8, and
// 02:30 is still the day before at UTC-5.
inline Json publicNotes()
{
    return parseJson(R"({"success":true,"course":"German A1","tags":["语法"],"reports":[
        {"_id":"n1","message":"<p>为什么是 dem Mann？</p><p>我以为是 den。</p>","reply":"mit 总是支配第三格。\n所以是 dem Mann。","createdAt":"2024-03-04T17:05:00Z","type":"card","objectId":"c1"},
        {"_id":"n2","message":"<p>schön <img src=\"x\" onerror=\"alert(1)\"> 怎么读？<a href=\"javascript:alert(2)\">点这里</a></p>","reply":"ö 读作圆唇的 e。<audio src=\"https://media.quillavern.test/schoen.mp3\"></audio>","createdAt":"2024-05-10T02:30:00Z","type":"word","objectId":"w4"}]})");
}

} // namespace qv::test
